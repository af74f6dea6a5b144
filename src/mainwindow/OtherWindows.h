#pragma once
// The windows the board window opens and closes, named by what they are for: the one place that
// knows their classes. (The memos' own code opens the message-source palette beside the memo
// window.)

#include <functional>

class Form7;

enum class OtherWindow {
    DestinationPalette, // Form2
    NamesEditor,        // Form3
    DataFolderDialog,   // Form4
    DestinationEditor,  // Form5
    OptionsDialog,      // Form6
    MemoWindow,         // Form7 (the board opens it with openMemoWindow)
    SourceEditor,       // Form8
};

// Loads the window if it is not loaded, shows it and brings it to the front.
void openWindow(OtherWindow window);

// The memo window, opened as openWindow opens it; when it loads, what it tells the board (the
// memo sent, or cancelled: memo mode ended) is connected to memoModeEnded.
Form7 *openMemoWindow(const std::function<void()> &memoModeEnded);

// Unloads the window (its Unload handler runs); nothing when it is not loaded.
void unloadWindow(OtherWindow window);

// A key for the destination palette while it is open (the board passes on the arrow keys, Home,
// End and Enter): chooses a preset, or puts the chosen one on the board.
void keyOnPalette(int key);
