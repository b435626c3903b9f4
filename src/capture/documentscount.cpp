#include "capture/documentscount.h"

#include "controls/maincontrols.h"

#include <QDir>

void countDocuments(MainControls& controls, const QString& folder)
{
    QStringList kept;
    const auto entries = QDir(folder).entryInfoList(QDir::Files, QDir::Name);
    for (const auto& entry : entries) {
        const auto name = entry.fileName();
        const auto dot = name.lastIndexOf(u'.');
        const auto extension = dot < 0 ? QString() : name.mid(dot);
        if (extension == u".mp4" || extension == u".flv" || extension == u".mov")
            kept.append(name);
    }
    controls.debugBox1->setText(QString::number(kept.size()) + QStringLiteral(" files found."));
    QString names = QStringLiteral("Files Founds:");
    for (const auto& name : kept)
        names += u'\n' + name;
    controls.debugField1->setText(names);
}
