#pragma once

#include <QObject>

// Ends the program when its last window has been closed. Qt's own rule does not count tool
// windows (the progress window is one), so closing the main window while a transfer report is
// still open would end the program and take the report with it.
class ProgramEnd : public QObject {
    Q_OBJECT

public:
    // Takes the decision over from Qt for the running application.
    explicit ProgramEnd(QObject *parent = nullptr);
    ~ProgramEnd() override;

    // True while a window the user can see is open.
    static bool anyWindowLeft();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void quitWhenNoWindowLeft();

    bool m_checkPending = false;
};
