#include "ui/Placement.h"

#include "ui/Twips.h"

#include <QElapsedTimer>
#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <utility>

namespace ui {

namespace {

constexpr int kCheckMs = 40;       // how often a window waiting for its place is looked at
constexpr int kGiveUpMs = 3000;    // a window manager that keeps moving it is left alone then
constexpr int kMaxMoves = 20;      // moves asked for before giving up
constexpr int kSteadyChecks = 2;   // looks in a row that find it in place

// Watches one window until the window manager has mapped it where it was put: moves it back
// while it stands elsewhere, then runs what waits for the window's place.
class Placer : public QObject {
public:
    Placer(QWidget *window, QPoint target, std::function<void()> placed)
        : QObject(window), m_window(window), m_target(target), m_placed(std::move(placed))
    {
        setObjectName(QStringLiteral("ui::Placer"));
        m_clock.start();
        m_timer.setInterval(kCheckMs);
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] { check(); });
        m_timer.start();
    }

    // A newer place replaces this one; what waited for the old place waits for the new one.
    std::function<void()> takePlaced() { return std::exchange(m_placed, {}); }
    void retire()
    {
        m_timer.stop();
        setObjectName(QString());
        deleteLater();
    }

private:
    void check()
    {
        const QWindow *handle = m_window->windowHandle();
        const bool shown = m_window->isVisible() && handle && handle->isExposed();
        if (shown && m_window->frameGeometry().topLeft() == m_target) {
            if (++m_steady >= kSteadyChecks) return finish();
        } else {
            m_steady = 0;
            if (shown && m_moves < kMaxMoves) {
                ++m_moves;
                m_window->move(m_target);
            }
        }
        if (m_clock.elapsed() > kGiveUpMs && shown) finish();
    }

    void finish()
    {
        m_timer.stop();
        std::function<void()> placed = takePlaced();
        deleteLater();
        if (placed) placed();
    }

    QWidget *m_window;
    QPoint m_target;
    std::function<void()> m_placed;
    QTimer m_timer;
    QElapsedTimer m_clock;
    int m_moves = 0;
    int m_steady = 0;
};

Placer *placerOf(const QWidget *window)
{
    return static_cast<Placer *>(
        window->findChild<QObject *>(QStringLiteral("ui::Placer"), Qt::FindDirectChildrenOnly));
}

// Places its window again whenever the window it belongs to moves or changes its size.
class Follower : public QObject {
public:
    Follower(QWidget *follower, QWidget *leader, std::function<QPointF()> where)
        : QObject(follower), m_follower(follower), m_leader(leader), m_where(std::move(where))
    {
        setObjectName(QStringLiteral("ui::Follower"));
        leader->installEventFilter(this);
        follower->installEventFilter(this);
    }
    ~Follower() override
    {
        if (m_leader) m_leader->removeEventFilter(this);
    }

    void place()
    {
        const QPointF at = m_where();
        const QPoint px = keptOnScreen({pixelsX(at.x()), pixelsY(at.y())},
                                       m_follower->frameGeometry().size());
        if (m_follower->frameGeometry().topLeft() != px || placerOf(m_follower))
            placeOuter(m_follower, {twipsX(px.x()), twipsY(px.y())});
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_leader && (event->type() == QEvent::Move || event->type() == QEvent::Resize))
            place();
        // Its own frame, which keeping it on the screen counts, is known only once it shows.
        if (watched == m_follower && event->type() == QEvent::Show)
            QTimer::singleShot(200, this, [this] { place(); });
        return false;
    }

private:
    QWidget *m_follower;
    QPointer<QWidget> m_leader;
    std::function<QPointF()> m_where;
};

} // namespace

QPoint keptOnScreen(QPoint outerTopLeft, QSize outerSize)
{
    const QScreen *screen = QGuiApplication::screenAt(outerTopLeft);
    if (!screen) screen = QGuiApplication::primaryScreen();
    if (!screen) return outerTopLeft;
    const QRect room = screen->availableGeometry();
    const int x = std::max(room.left(), std::min(outerTopLeft.x(), room.right() + 1 - outerSize.width()));
    const int y = std::max(room.top(), std::min(outerTopLeft.y(), room.bottom() + 1 - outerSize.height()));
    return {x, y};
}

void placeOuter(QWidget *window, QPointF outerTwips, std::function<void()> placed)
{
    const QPoint target(pixelsX(outerTwips.x()), pixelsY(outerTwips.y()));
    if (Placer *old = placerOf(window)) {
        std::function<void()> before = old->takePlaced();
        if (before && placed)
            placed = [before, after = std::move(placed)] { before(); after(); };
        else if (before)
            placed = std::move(before);
        old->retire();
    }
    // Before the window is mapped this is the place asked of the window manager; afterwards a
    // move of the frame.
    window->move(target);
    new Placer(window, target, std::move(placed));
}

bool placing(const QWidget *window) { return placerOf(window) != nullptr; }

void follow(QWidget *follower, QWidget *leader, std::function<QPointF()> where)
{
    // One place at a time: a window that follows anew drops what it followed before.
    delete follower->findChild<QObject *>(QStringLiteral("ui::Follower"), Qt::FindDirectChildrenOnly);
    (new Follower(follower, leader, std::move(where)))->place();
}

} // namespace ui
