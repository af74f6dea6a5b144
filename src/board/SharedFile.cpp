#include "board/SharedFile.h"
