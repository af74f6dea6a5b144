#include "memos/ReadingMessages.h"
// Placeholder until reading memos is built.
void showNextUnread() {}
void confirmRestoreAllMemos() {}
void confirmDeleteAllMemos() {}
