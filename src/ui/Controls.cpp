#include "ui/Controls.h"
