#pragma once
// A line that tells, in one sentence, how the last action ended, to every user. The sentence is
// the line's text, tool tip (for when it is longer than the line) and accessible name (after
// the line's topic, its own accessible name, where it has one), and each new one is announced
// to screen readers as it comes, unless something else says it already.
//
// Two parts to assistive technology. The line itself is what is read again on demand: a status
// bar (what a screen reader's "read status bar" command looks for in the window) or a label,
// both named with the sentence. The announcement is a notification of its own, the line's
// announcer, which each announced sentence shows anew: screen readers speak a notification that
// comes into view whatever has the focus (Orca over AT-SPI: object:state-changed:showing). They
// speak a changed name or description only for the control that has the focus, which a status
// line never has, and Qt before 6.8 has no announcement event. The announcer is left out of the
// line's children, so reading the line gives the sentence once. A label stays hidden while it
// has nothing to say; a status bar stays on view, empty. A sentence is announced once: when its
// panel or window goes out of view the announcer goes with it for good, so coming back to the
// panel does not say again what was heard there before (the line still reads it on demand).

#include <QLabel>
#include <QPointer>

class TStatusLine : public QLabel {
    Q_OBJECT
public:
    enum class TReadAs { Label, StatusBar };

    // A window has one status bar: the line of its outcomes.
    explicit TStatusLine(QWidget *parent = nullptr, TReadAs readAs = TReadAs::Label);

    // Shows `sentence` and announces it; an empty one hides a label. `spoken` is what
    // assistive technology reads in its place, where the two differ (empty: the same).
    // `announced` is the part of it that is announced, where a message box says the rest
    // (empty: all of it).
    void Say(const QString &sentence, const QString &spoken = {}, const QString &announced = {});
    // Shows `sentence` unannounced, where another part of the program (a message box) says it.
    void ShowQuietly(const QString &sentence, const QString &spoken = {});

    // The sentence with the line's topic before it, as assistive technology reads it.
    QString ReadSentence() const;
    // What the announcer says: the announced part with the line's topic before it.
    QString AnnouncedSentence() const;

    // The control whose value or outcome the line tells (the list it describes, the button
    // whose action it reports): to assistive technology the line is that control's, controlled
    // by it, so a screen reader does not read it again as loose text of the panel whenever the
    // focus comes into the panel.
    void SetToldOf(QWidget *control);
    QWidget *ToldOf() const { return FToldOf; }

    TReadAs ReadAs() const { return FReadAs; }
    // The notification that announces the sentence; shown while the last sentence was announced.
    QWidget *Announcer() const { return FAnnouncer; }

protected:
    void hideEvent(QHideEvent *event) override;

private:
    void Show(const QString &sentence, const QString &spoken, bool announced);
    QString WithTopic(const QString &sentence) const;
    bool StaysOnView() const;

    const TReadAs FReadAs;
    QString FSpoken;
    QString FAnnounced;
    QPointer<QWidget> FToldOf;
    QWidget *FAnnouncer;
};
