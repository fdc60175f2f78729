#pragma once
// Small fixtures the document and window tests share: an outline near the
// default home, and file contents as bytes.
#include <QByteArray>
#include <QFile>
#include <QString>
#include <cstdint>
#include <initializer_list>
#include <utility>
#include <vector>

#include "render/outline_file.h"
#include "settings/record.h"

namespace vornel::test {

// A state outline near the default home (JP83RG): three short lines west
// and south of it, clear of the rim and of the legend's corner.
inline std::vector<OutlinePoint> StateFixture() {
  std::vector<OutlinePoint> pts;
  auto line = [&](std::initializer_list<std::pair<int, int>> degrees) {
    bool first = true;
    for (auto [lat, lon] : degrees) {
      pts.push_back({int16_t(first ? 1001 : 2), int16_t(lat * 60), int16_t(lon * 60)});
      first = false;
    }
  };
  line({{58, 5}, {60, 8}, {62, 6}});
  line({{55, 10}, {56, 14}, {55, 20}});
  line({{52, 0}, {50, 5}});
  return pts;
}

inline QByteArray ReadAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The record as the settings file holds it.
inline QByteArray Bytes(const SettingsRecord& r) {
  const RecordBytes b = EncodeRecord(r);
  return QByteArray(reinterpret_cast<const char*>(b.data()), int(b.size()));
}

}  // namespace vornel::test
