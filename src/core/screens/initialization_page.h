#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>

#include "core/startup/startup_sequence.h"
#include "platform/date_time.h"
#include "platform/subscription.h"
#include "platform/value_notifier.h"

class QLabel;
class QPushButton;

namespace tavrin {

class AuthBrandPanel;

// An endless circular progress indicator, 40 x 40, white on a faint track.
// It turns only while shown, on the application clock.
class RotatingSpinner : public QWidget {
    Q_OBJECT
public:
    explicit RotatingSpinner(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    Subscription tick_;
};

// The current start-up step, centred, italic; a new text cross-fades over
// the previous one in 300 ms (on the application clock).
class InitializationStepIndicator : public QWidget {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kFade{300};

    explicit InitializationStepIndicator(QWidget* parent = nullptr);
    QString text() const { return current_; }
    bool fading() const { return fade_.active(); }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void setText(const QString& text);

    QString current_;
    QString previous_;
    double progress_ = 1.0;
    std::int64_t fadeStart_ = 0;
    Subscription fade_;
    Subscription step_;
};

// The whole window while the start-up runs: the brand background with its
// discs, the logo tile, the product name and tagline, and near the bottom the
// spinner, the step text and "Veuillez patienter...", the version bottom left.
class LoadingScreenContent : public QWidget {
    Q_OBJECT
public:
    explicit LoadingScreenContent(QWidget* parent = nullptr);
    // A failure of the page's own run, with the offer of a new run.
    void showError(const QString& text, std::function<void()> retry);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* centre_;
    QWidget* bottom_;
    QWidget* failure_;
    QLabel* version_;
    QLabel* error_;
    QPushButton* retry_;
    std::function<void()> onRetry_;
};

// The first screen: the loading view with the current start-up step, until
// the start-up sequence is over; then the hand-over to the login screen. On a
// desktop-wide window the login screen's brand panel first covers the whole
// window over the (already usable) login screen, then narrows to its 40 %
// place; on narrower windows the loading view stays until the hand-over.
class InitializationPage : public QWidget {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kPause{500};
    static constexpr std::chrono::milliseconds kShrink{900};
    static constexpr double kFinalFraction = 0.4;
    static constexpr const char* kErrorPrefix = "Erreur lors de l'initialisation: ";

    // The step text the start-up sequence publishes, read by the indicator.
    static ValueNotifier<std::string>& stepNotifier();

    struct Options {
        // The pending start-up result, and the restart operation later runs use.
        StartupHandle startup;
        std::function<StartupHandle()> restart{};
        // Builds the login screen the page hands over to.
        std::function<QWidget*()> createLogin{};
        // Puts the login screen in the page's place (the page is then gone).
        std::function<void(QWidget* login)> handOver{};
    };

    explicit InitializationPage(Options options, QWidget* parent = nullptr);
    ~InitializationPage() override;

    bool ready() const { return ready_; }
    double widthFraction() const { return fraction_; }
    bool shrinking() const { return shrink_.active(); }
    QString errorText() const { return error_; }
    QString stepText() const;
    LoadingScreenContent* loadingView() const { return loading_; }
    AuthBrandPanel* leftPanel() const { return panel_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void initializeApp();
    void onStartupDone();
    void afterPause();
    void onShrinkTick();
    void finishHandOver();
    void fail(const QString& message);
    void layoutLayers();

    Options options_;
    bool ready_ = false;
    bool waitedOnce_ = false;
    bool handedOver_ = false;
    QString error_;
    double fraction_ = 1.0;
    std::int64_t shrinkStart_ = 0;
    LoadingScreenContent* loading_;
    AuthBrandPanel* panel_ = nullptr;
    QPointer<QWidget> login_;
    Subscription pause_;
    Subscription shrink_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace tavrin
