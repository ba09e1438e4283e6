#include "harvelo/opening/destination_view.h"

#include <cstdint>

#include "db/dataset/dataset.h"
#include "harvelo/destinations/base/destination.h"
#include "harvelo/engine/job.h"

namespace harvelo::opening {

using engine::TDestinationKind;

namespace {

std::string TableCaption(const db::TableDataSet* table, const engine::TableComponent& settings) {
  const std::int64_t count = table != nullptr && table->isOpen() ? table->recordCount() : 0;
  return "Destination " + std::to_string(count) + " rec --> " + settings.Path();
}

}  // namespace

void RefreshDestinationView(engine::Job& job) {
  if (destinations::Destination* destination = job.Data.Destination.get()) {
    destination->RefreshView(job);
    return;
  }
  engine::OpenComponents& data = job.Data;
  switch (job.FDestinationKind) {
    case TDestinationKind::dkDbase:
      if (data.Table2) {
        data.Table2->refresh();
        data.Table2->first();
      }
      return;
    case TDestinationKind::dkTurboDb:
    case TDestinationKind::dkPostgres:
    case TDestinationKind::dkOdbc: break;
  }
}

std::string DestinationCaption(const engine::Job& job) {
  if (const destinations::Destination* destination = job.Data.Destination.get()) return destination->Caption(job);
  return TableCaption(job.Data.Table2.get(), job.Table2);
}

}  // namespace harvelo::opening
