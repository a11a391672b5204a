#include "app/generation_job.h"

#include <new>

#include "base/status.h"
#include "base/status_record.h"
#include "gamedata/drs_archive.h"
#include "pack/build_pack.h"

namespace tolvenek {

namespace {

Status LoadAndBuild(FileSystem& fs, const PackJob& job, const StopFlag* stop) {
  const std::unique_ptr<FolderListingHold> hold = fs.HoldFolderListings();
  // One open and one scan of the archive for the whole job.
  std::vector<ResourceId> ids = {kLandResourcesId};
  for (const BuiltinMap& map : SelectBuiltinMaps(job.selection)) ids.push_back(map.id);
  DrsArchive archive;
  if (Status opened = archive.Open(fs, job.game_folder, ids); !opened.ok()) return opened;
  std::string_view land_resources;
  if (Status read = archive.Read(kLandResourcesId, &land_resources); !read.ok()) return read;
  return BuildPackScript(fs, job, LoadedArchive{&archive, land_resources}, stop);
}

}  // namespace

JobOutcome RunGenerationJob(FileSystem& fs, const PackJob& job, const StopFlag* stop) {
  Status status;
  try {
    status = LoadAndBuild(fs, job, stop);
  } catch (const std::bad_alloc&) {
    // The builder has already removed its temporary file; before it runs,
    // nothing is on disk yet.
    status = Failed(StatusKind::kOutOfMemory, std::string(kNotEnoughMemory));
  }
  JobOutcome outcome;
  outcome.failed = !status.ok();
  if (outcome.failed) {
    // The player's box holds what the status record holds.
    StatusRecord record;
    SetStatus(record, status.message);
    outcome.message = std::string(record.Text());
    outcome.detailed = DetailedMessage(outcome.message, status);
  } else {
    outcome.message = std::string(kScriptGenerated);
    outcome.written_path = fs.DisplayPath(MakePackPaths(job.game_folder, job.output_name).target);
  }
  return outcome;
}

}  // namespace tolvenek
