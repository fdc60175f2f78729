#pragma once
// The QSOs of a log on the map: a small ring at each QSO's place in its
// band's colour, and a legend of the bands present in the top-right corner.
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "log/qso_log.h"

namespace vornel {

class MapPainter;

// Rings on the picture and, while printing, the page; a QSO the map does
// not show is left out. The number drawn.
long long DrawQsoMarks(MapPainter& painter, std::span<const LoggedQso> qsos);

// The bands of `qsos` with their counts, in band order, the unknown band
// (-1) last.
std::vector<std::pair<int, long long>> BandsPresent(std::span<const LoggedQso> qsos);

// A title line, then one line per band, a ring in its colour and
// "20m  57", in the map's top-right corner from line `firstLine` down (the
// legends of several logs stack). The line after the last one drawn.
int DrawBandLegend(MapPainter& painter, const std::string& title, const std::vector<std::pair<int, long long>>& bands,
                   int firstLine = 0);

}  // namespace vornel
