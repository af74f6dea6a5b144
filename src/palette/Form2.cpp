#include "palette/Form2.h"
// Placeholder until this window is built.
Form2::Form2() {}
void Form2::onUnload() {}
