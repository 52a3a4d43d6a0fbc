#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>

namespace tavrin {

// The main window as the application drives it: maximise, show, focus,
// intercept the close button, destroy.
class WindowManager {
public:
    virtual ~WindowManager() = default;
    // Calls ready on the main loop once the window exists and can be shown.
    virtual void waitUntilReadyToShow(std::function<void()> ready) = 0;
    virtual void maximize() = 0;
    virtual void show() = 0;
    virtual void focus() = 0;
    virtual bool isMaximized() const = 0;
    virtual bool isVisible() const = 0;
    // While on, a click on the close button leaves the window open and calls
    // the close handler instead (on the main loop, after the close event).
    virtual void setPreventClose(bool prevent) = 0;
    virtual bool isPreventClose() const = 0;
    virtual void setCloseRequestHandler(std::function<void()> handler) = 0;
    // Closes the window for good, whatever the interception.
    virtual void destroy() = 0;
};

// Over a QWidget window; without one given, the registry's window or else
// the active top-level window at each call.
class QtWindowManager : public QObject, public WindowManager {
    Q_OBJECT
public:
    explicit QtWindowManager(QWidget* window = nullptr);
    ~QtWindowManager() override;

    void waitUntilReadyToShow(std::function<void()> ready) override;
    void maximize() override;
    void show() override;
    void focus() override;
    bool isMaximized() const override;
    bool isVisible() const override;
    void setPreventClose(bool prevent) override;
    bool isPreventClose() const override;
    void setCloseRequestHandler(std::function<void()> handler) override;
    void destroy() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* target() const;
    void watch(QWidget* window);

    QPointer<QWidget> fixed_;
    QPointer<QWidget> watched_;
    bool preventClose_ = false;
    bool destroying_ = false;
    std::function<void()> closeHandler_;
};

}  // namespace tavrin
