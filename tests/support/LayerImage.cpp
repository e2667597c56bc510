// SPDX-License-Identifier: GPL-3.0-or-later
#include "LayerImage.h"

#include "TestSupport.h"

#include "geo/uEasyCrypt.h"
#include "geo/uGeoObjects.h"
#include "geo/uStreamUtils.h"
#include "platform/CodePage.h"

#include <algorithm>

// Writes each field in file order, and Add records its byte span under its name. With version 0
// the layer's category and both layers' and points' permission fields are left out. After each
// point the buffer position is kept in fRecordEnds for RecordsBefore.
LayerImage::LayerImage(const TGeoList& layer, quint16 version)
{
    fBuffer.open(QIODevice::WriteOnly);
    Add("kind", [&](QIODevice& s) { WriteString8(s, layer.FileVersion().FileID()); });
    Add("version", [&](QIODevice& s) { WriteWord(s, version); });
    Add("class", [&](QIODevice& s) { WriteString8(s, layer.FileVersion().ClassName()); });
    Add("guid", [&](QIODevice& s) { WriteGUID(s, layer.GUID()); });
    Add("created", [&](QIODevice& s) { WriteDateTime(s, layer.DateCreated()); });
    if (version != 0)
        Add("category", [&](QIODevice& s) { WriteString(s, ToAnsi(layer.Category())); });
    Add("caption", [&](QIODevice& s) { WriteString(s, ToAnsi(layer.Caption())); });
    Add("description", [&](QIODevice& s) { WriteStringList(s, &layer.Description()); });
    Add("tags", [&](QIODevice& s) { WriteStringList(s, &layer.Tags()); });
    Add("notes", [&](QIODevice& s) { WriteStringList(s, &layer.Notes()); });
    Add("colofon", [&](QIODevice& s) { WriteStringList(s, &layer.Colofon()); });
    if (version != 0) {
        Add("candelete", [&](QIODevice& s) { WriteBoolean(s, layer.CanDelete()); });
        Add("canedit", [&](QIODevice& s) { WriteBoolean(s, layer.CanEdit()); });
    }
    Add("count", [&](QIODevice& s) { WriteInteger(s, layer.Count()); });
    for (int i = 0; i < layer.Count(); ++i) {
        // Point prefixes count from 1 and end in a space, so the first point's fields are "point 1
        // guid", "point 1 encrypt" and so on.
        AddPoint(*layer.GetItem(i), "point " + std::to_string(i + 1) + " ", version);
        fRecordEnds.push_back(fBuffer.pos());
    }
}

// Works on a copy of Bytes, so the image itself never changes. At throws std::out_of_range for an
// unknown field. Replacing a 4-byte Int32 keeps every offset, but a Text of another length shifts
// all later fields, and their spans no longer fit the result.
QByteArray LayerImage::Replaced(const std::string& field, const QByteArray& bytes) const
{
    const Span span = At(field);
    return QByteArray(Bytes()).replace(span.Begin, span.End - span.Begin, bytes);
}

int LayerImage::RecordsBefore(qsizetype offset) const
{
    // For record ends {120, 200}, offset 150 gives 1 and offset 200 gives 2, since a record ending
    // exactly at the offset counts.
    return static_cast<int>(std::ranges::count_if(fRecordEnds, [=](qsizetype end) { return end <= offset; }));
}

void LayerImage::Add(const std::string& field, const std::function<void(QIODevice&)>& write)
{
    // The span runs from the position before the write to the one after. A name added twice keeps
    // only its last span.
    const qsizetype begin = fBuffer.pos();
    write(fBuffer);
    fFields[field] = {begin, fBuffer.pos()};
}

void LayerImage::AddPoint(const TGeoPoint& point, const std::string& prefix, quint16 version)
{
    // For an encrypted point, tags, text and caption go through AnsiCode before being written. The
    // caption is converted with ToAnsi first.
    const auto text = [&](QIODevice& s, const QByteArray& t) { WriteString(s, point.Encrypt() ? AnsiCode(t) : t); };
    Add(prefix + "guid", [&](QIODevice& s) { WriteGUID(s, point.GUID()); });
    Add(prefix + "encrypt", [&](QIODevice& s) { WriteBoolean(s, point.Encrypt()); });
    Add(prefix + "created", [&](QIODevice& s) { WriteDateTime(s, point.DateCreated()); });
    Add(prefix + "changed", [&](QIODevice& s) { WriteDateTime(s, point.DateChanged()); });
    Add(prefix + "tags", [&](QIODevice& s) { text(s, point.Tags()); });
    Add(prefix + "text", [&](QIODevice& s) { text(s, point.Text()); });
    Add(prefix + "caption", [&](QIODevice& s) { text(s, ToAnsi(point.Caption())); });
    Add(prefix + "latitude", [&](QIODevice& s) { WriteDouble(s, point.Latitude()); });
    Add(prefix + "longitude", [&](QIODevice& s) { WriteDouble(s, point.Longitude()); });
    // Permission flags close each point record only from version 1 on, as they do for the layer.
    if (version != 0) {
        Add(prefix + "candelete", [&](QIODevice& s) { WriteBoolean(s, point.CanDelete()); });
        Add(prefix + "canedit", [&](QIODevice& s) { WriteBoolean(s, point.CanEdit()); });
    }
}
