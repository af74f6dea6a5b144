#include "settings/Form6.h"
// Placeholder until this window is built.
Form6::Form6() {}
void Form6::onUnload() {}
