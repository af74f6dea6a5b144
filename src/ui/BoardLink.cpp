#include "ui/BoardLink.h"

namespace ui {

namespace {

// No board in this process (yet): nothing to switch, show or drop on.
class NoBoard final : public BoardLink {
public:
    void switchRefresh(bool) override {}
    QWidget *window() const override { return nullptr; }
    QRectF outerTwips() const override { return {}; }
    void show() override {}
    void restart() override {}
    void dropOnKeyboardCell(QLabel *) override {}
};

NoBoard noBoard;
BoardLink *registered = nullptr;

} // namespace

void setBoardLink(BoardLink *link) { registered = link; }

BoardLink &boardLink() { return registered ? *registered : noBoard; }

} // namespace ui
