#include "ui/ManualDrag.h"
