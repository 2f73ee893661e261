/*
 * Sets up the shared state for export-run tests. The fixture event is copied into a temporary
 * folder and imported from there, and the import result, its source XML and event-direct mode are
 * put into an AppState. Three numbered dialogue lines are then stored and placed as
 * high-confidence timeline edits on two clips. A shell stub installed through
 * KESTRUNE_OPEN_COMMAND stands in for opening a file, and opened() polls the record it writes.
 */
#pragma once
// An application state holding the multicam fixture event in event-direct mode, with reviewed
// keyword blocks on its cameras, and a recording stand-in for the editing application.
#include "ScopedEnv.h"
#include "import/EventImporter.h"
#include "model/AppState.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <QUrl>
#include <gtest/gtest.h>

class ExportRunFixture {
public:
    ExportRunFixture()
    {
        QFile source(QStringLiteral(KESTRUNE_FIXTURES_DIR "/events/multicam.fcpxml"));
        EXPECT_TRUE(source.open(QIODevice::ReadOnly));
        const QString path = dir.filePath("multicam.fcpxml");
        QFile copy(path);
        EXPECT_TRUE(copy.open(QIODevice::WriteOnly));
        copy.write(source.readAll());
        copy.close();
        // The cached source XML and the result are set before event-direct mode is switched on.
        const EventImportResult result = EventImporter::shared().importEvent(QUrl::fromLocalFile(path));
        app.setCachedSourceEventXML(result.sourceEventXML);
        app.setEventDirectResult(result);
        app.setIsEventDirectMode(true);

        for (int i = 0; i < 3; ++i) {
            DialogueKeyword line;
            line.number = i + 1;
            line.character = QStringLiteral("ANNA");
            line.dialogue = QStringLiteral("Line %1").arg(i + 1);
            app.storeKeyword(line);
            lines.append(line);
        }
        TimelineEditsMap edits;
        edits.insert(QStringLiteral("29T3-1-1a"),
                     ClipTimelineEdits({ EditorKeyword(lines[0], 1, 2, ConfidenceLevel::high),
                                         EditorKeyword(lines[1], 3, 4, ConfidenceLevel::high) }));
        edits.insert(QStringLiteral("55-1-1 A"), ClipTimelineEdits({ EditorKeyword(lines[2], 1, 3, ConfidenceLevel::high) }));
        app.setTimelineEdits(edits);

        record = dir.filePath("opened.txt");
        const QString stub = dir.filePath("open-stub.sh");
        QFile script(stub);
        EXPECT_TRUE(script.open(QIODevice::WriteOnly));
        // Each call appends the stub's first argument and a newline to the record, so each file
        // handed over adds one line; %1 is filled with the record path before the script is
        // written.
        script.write(QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$1\" >> '%1'\n").arg(record).toUtf8());
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // Held in a member so that the variable setting lasts as long as the fixture.
        openCommand = std::make_unique<ScopedEnv>("KESTRUNE_OPEN_COMMAND", stub.toUtf8());
    }

    // The files the stand-in was handed, waiting (bounded) for the detached stub.
    QStringList opened(int expected) const
    {
        QStringList list;
        // Up to 250 tries 20 ms apart, about 5 s in all. The whole file is re-read on each try,
        // and whatever was read is returned even if fewer lines than expected arrived.
        for (int i = 0; i < 250; ++i) {
            QFile file(record);
            if (file.open(QIODevice::ReadOnly))
                list = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
            if (list.size() >= expected)
                break;
            QThread::msleep(20);
        }
        return list;
    }

    // Declared first, so it is built before, and destroyed after, the members that use paths
    // inside it.
    QTemporaryDir dir;
    AppState app;
    QList<DialogueKeyword> lines;
    QString record;
    std::unique_ptr<ScopedEnv> openCommand;
};
