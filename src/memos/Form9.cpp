#include "memos/Form9.h"
// Placeholder until this window is built.
Form9::Form9() {}
void Form9::onUnload() {}
