#include "ui/Fonts.h"
