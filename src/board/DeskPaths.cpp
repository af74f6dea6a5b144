#include "board/DeskPaths.h"
