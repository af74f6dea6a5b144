#pragma once
// Windows that are loaded when first shown and destroyed when unloaded. A form class derives
// from ui::Form<Self, QtBase>; its constructor is its Load handler and onUnload() its Unload
// handler. Exactly one instance of each form exists while it is loaded.

#include <QCloseEvent>
#include <QPointer>
#include <QWidget>

namespace ui {

template <class F, class Base = QWidget>
class Form : public Base {
public:
    // The loaded window, or nullptr.
    static F *loaded() { return static_cast<F *>(s_instance); }

    // Open: load the window if it is not loaded (its constructor runs), show it modeless, bring
    // it to the front and activate it.
    static F *open()
    {
        if (!s_instance) {
            s_instance = new F();
        }
        F *f = static_cast<F *>(s_instance);
        f->show();
        f->raise();
        f->activateWindow();
        return f;
    }

    // Unload: run the window's Unload handler and destroy it. Unloading a window that is not
    // loaded does nothing.
    static void unload()
    {
        if (s_instance) s_instance->close();
    }

protected:
    explicit Form(QWidget *parent = nullptr)
        : Base(parent)
    {
        this->setAttribute(Qt::WA_DeleteOnClose);
    }
    ~Form() override
    {
        if (s_instance == this) s_instance = nullptr;
    }

    // The Unload handler; runs once, whatever closes the window.
    virtual void onUnload() {}

    void closeEvent(QCloseEvent *event) override
    {
        if (s_instance == this) {
            s_instance = nullptr; // from here on the window counts as unloaded
            onUnload();
        }
        Base::closeEvent(event);
    }

private:
    // Held as the base, so the destructor compares it without casting to a type that is gone.
    static inline Form *s_instance = nullptr;
};

} // namespace ui
