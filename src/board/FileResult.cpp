#include "board/FileResult.h"
