#include "board/DataFiles.h"
