/*
 * Holds the fixed list of 25 language codes with English names that the transcription settings
 * offer. The list is a function-local static, built on the first call and returned by reference
 * after that.
 */
#include "transcription/TranscriptionLanguage.h"

const QList<TranscriptionLanguage>& TranscriptionLanguage::supportedLanguages()
{
    static const QList<TranscriptionLanguage> list {
        {"en", "English"},   {"de", "German"},    {"fr", "French"},    {"es", "Spanish"},  {"it", "Italian"},
        {"pt", "Portuguese"}, {"nl", "Dutch"},    {"pl", "Polish"},    {"ru", "Russian"},  {"uk", "Ukrainian"},
        {"cs", "Czech"},     {"sk", "Slovak"},    {"hu", "Hungarian"}, {"ro", "Romanian"}, {"bg", "Bulgarian"},
        {"hr", "Croatian"},  {"sr", "Serbian"},   {"sl", "Slovenian"}, {"da", "Danish"},   {"no", "Norwegian"},
        {"sv", "Swedish"},   {"fi", "Finnish"},   {"el", "Greek"},     {"tr", "Turkish"},  {"lt", "Lithuanian"},
    };
    return list;
}
