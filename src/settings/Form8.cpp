#include "settings/Form8.h"
// Placeholder until this window is built.
Form8::Form8() {}
void Form8::onUnload() {}
