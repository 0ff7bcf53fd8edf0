#pragma once
// A line that tells, in one sentence, how the last action ended, to every user. The sentence is
// the line's text, tool tip (for when it is longer than the line) and accessible name (after
// the line's topic, its own accessible name, where it has one), and each new one is announced
// to screen readers as it comes.
//
// The announcement: the line is a notification to assistive technology, and each new sentence
// shows it anew. Screen readers speak a notification that comes into view whatever has the
// focus (Orca over AT-SPI: object:state-changed:showing of a notification). They speak a changed
// name or description only for the control that has the focus, which a status line never has,
// and Qt before 6.8 has no announcement event. The line stays hidden while it has nothing to say.

#include <QLabel>

class TStatusLine : public QLabel {
    Q_OBJECT
public:
    explicit TStatusLine(QWidget *parent = nullptr);

    // Shows `sentence` and announces it; an empty one hides the line.
    void Say(const QString &sentence);
};
