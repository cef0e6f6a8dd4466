#pragma once

#include <QDialog>
#include <QUrl>

class QLabel;
class QPushButton;

// Names a part of the system that the program needs and did not find, fetches where it can be
// downloaded from the locations file on the program's website, opens that address in the browser
// and tells the user what to do with the download.
class frmFileNeeded : public QDialog {
    Q_OBJECT

public:
    // `filename`: the missing file or package, as a user would look for it.
    explicit frmFileNeeded(const QString &filename, QWidget *parent = nullptr);

    // The locations file; the program's website unless a test serves one of its own.
    void setLocationsUrl(const QUrl &url) { m_locationsUrl = url; }

    QString filename() const { return m_filename; }
    // The download location found, empty until found.
    QString filelocation() const { return m_filelocation; }

private:
    void Command1_Click();

    QString m_filename;
    QString m_filelocation;
    QUrl m_locationsUrl;
    QLabel *Text1;
    QPushButton *Command1;
    QLabel *Text2;
    QPushButton *Command2;
};
