#pragma once
// The languages the transcription settings offer, in their order: code and English name.
#include <QList>
#include <QString>

struct TranscriptionLanguage {
    QString code;
    QString name;
    static const QList<TranscriptionLanguage>& supportedLanguages();
};
