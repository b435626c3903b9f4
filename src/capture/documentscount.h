#pragma once

#include <QFutureWatcher>
#include <QObject>
#include <QStringList>

class MainControls;

// Counts the video files (".mp4", ".flv", ".mov", exact case) directly in a folder and
// writes the count and their names to the diagnostic fields. The folder is listed on a
// pool thread, so a large Documents folder costs the page entry nothing; a count started
// later replaces one still running.
class DocumentsCount : public QObject
{
    Q_OBJECT

public:
    explicit DocumentsCount(MainControls& controls);

    void start(const QString& folder);

private:
    void show(const QStringList& names);

    MainControls& m_c;
    QFutureWatcher<QStringList> m_listing;
};
