#pragma once
// Reading the user's memos: the next unread one in the memo window, and the edit menu's restore
// and delete-all commands.

// Shows the next unread memo after lastShownRecord in view mode, or, past the last one, prints
// the character with code 7 on the board, beeps and starts over.
void showNextUnread();
// m25: after confirmation, every memo of the user's file unread again.
void confirmRestoreAllMemos();
// m23: after confirmation, the user's memo file deleted.
void confirmDeleteAllMemos();
