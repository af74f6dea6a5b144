#include "ui/Cursor.h"
