#include "settings/Form3.h"
// Placeholder until this window is built.
Form3::Form3() {}
void Form3::onUnload() {}
