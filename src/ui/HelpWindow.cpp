#include "ui/HelpWindow.h"
