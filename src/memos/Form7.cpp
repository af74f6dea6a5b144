#include "memos/Form7.h"
// Placeholder until this window is built.
Form7::Form7() {}
void Form7::onUnload() {}
