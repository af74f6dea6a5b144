#include "board/LineFormat.h"
