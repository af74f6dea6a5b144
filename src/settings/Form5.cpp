#include "settings/Form5.h"
// Placeholder until this window is built.
Form5::Form5() {}
void Form5::onUnload() {}
