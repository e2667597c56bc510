// SPDX-License-Identifier: GPL-3.0-or-later
#include "LayerBytes.h"

#include "TestSupport.h"
#include "geo/uStreamUtils.h"

#include <QBuffer>

#include <gtest/gtest.h>

// Runs SaveToStream into an in-memory buffer through Written, so a test gets exactly the bytes a
// file of that version would hold, with `selection` passed through unchanged.
QByteArray Saved(const TGeoList& layer, quint16 version, bool selection)
{
    return Written([&](QIODevice& s) { layer.SaveToStream(s, version, selection); });
}

// `bytes` is taken by value because QBuffer needs a non-const QByteArray; the buffer reads this
// copy, which lives until LoadFromStream returns.
void LoadBytes(TGeoList& layer, QByteArray bytes)
{
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    layer.LoadFromStream(buffer);
}

// These field helpers use the same stream writers as the layer file, so their bytes can be put in
// place of a field, as LayerImage::Replaced does.
QByteArray Int32(qint32 value)
{
    return Written([=](QIODevice& s) { WriteInteger(s, value); });
}

QByteArray Text(const QByteArray& text)
{
    return Written([&](QIODevice& s) { WriteString(s, text); });
}

QByteArray Text8(const QByteArray& text)
{
    return Written([&](QIODevice& s) { WriteString8(s, text); });
}

QByteArray Double(double value)
{
    return Written([=](QIODevice& s) { WriteDouble(s, value); });
}

// Follows the order of a file's opening fields ("kind", "version", "class" in LayerImage): kind
// and class name each with a 1-byte count, and the version as a word between them.
QByteArray Header(const QByteArray& kind, quint16 version, const QByteArray& className)
{
    return Written([&](QIODevice& s) {
        WriteString8(s, kind);
        WriteWord(s, version);
        WriteString8(s, className);
    });
}

void ExpectSamePoint(const TGeoPoint& loaded, const TGeoPoint& saved, bool guidKept, bool permissionsStored)
{
    // Comparing equality with `guidKept` makes the check fail both when a GUID that should be kept
    // changed and when one that should be new happens to match.
    EXPECT_EQ(loaded.GUID() == saved.GUID(), guidKept);
    EXPECT_EQ(loaded.Caption(), saved.Caption());
    EXPECT_EQ(loaded.Tags(), saved.Tags());
    EXPECT_EQ(loaded.Text(), saved.Text());
    EXPECT_EQ(loaded.Latitude(), saved.Latitude());
    EXPECT_EQ(loaded.Longitude(), saved.Longitude());
    EXPECT_EQ(loaded.Encrypt(), saved.Encrypt());
    EXPECT_EQ(loaded.DateCreated(), saved.DateCreated());
    EXPECT_EQ(loaded.DateChanged(), saved.DateChanged());
    // Without stored permissions a loaded point must fall back to true for both CanDelete and
    // CanEdit, whatever the saved point had.
    EXPECT_EQ(loaded.CanDelete(), permissionsStored ? saved.CanDelete() : true);
    EXPECT_EQ(loaded.CanEdit(), permissionsStored ? saved.CanEdit() : true);
    EXPECT_FALSE(loaded.Selected());
}

void SetSampleMetadata(TGeoList& layer)
{
    // The caption and colofon carry characters beyond ASCII (ë, ©), so a round trip that loses
    // them in the ANSI conversion shows up.
    layer.setCaption(QStringLiteral("Zeeland \u00EB"));
    layer.setCategory(QStringLiteral("Vaargebied"));
    layer.setDateCreated(45000.25);
    layer.Description().Lines = {QStringLiteral("regel 1"), QStringLiteral("regel 2")};
    layer.Tags().Lines = {QStringLiteral("zee haven")};
    layer.Notes().Lines = {QStringLiteral("notitie")};
    layer.Colofon().Lines = {QStringLiteral("\u00A9 Ostrelon")};
    // CanEdit is turned off so that its stored value, not whatever the layer starts with, is what
    // a round trip must bring back.
    layer.setCanEdit(false);
}
