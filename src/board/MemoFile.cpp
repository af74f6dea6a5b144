#include "board/MemoFile.h"
