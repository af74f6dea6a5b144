#include "settings/Form4.h"
// Placeholder until this window is built.
Form4::Form4() {}
void Form4::onUnload() {}
