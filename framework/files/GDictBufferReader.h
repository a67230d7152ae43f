// GDictBufferReader: the reader of the preferences text whose group names are
// byte strings (the quoted name converted to ASCII).
#pragma once

#include "GBuffer.h"
#include "GDictListReader.h"

template <class K2, class V> class GDictBufferReader : public GDictListReader<GBuffer, K2, V> {
public:
    using Table = typename GDictListReader<GBuffer, K2, V>::Table;

    GDictBufferReader(Table& table, const GString& beginPhrase, const GString& endPhrase)
        : GDictListReader<GBuffer, K2, V>(table, beginPhrase, endPhrase)
    {
    }

    void TransformKey(const GString& text, GBuffer& key) const override { GDictText::TextToKey(text, key); }
};
