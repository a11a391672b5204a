#include "app/generation_job.h"

#include <new>

#include "base/status_record.h"
#include "gamedata/drs_archive.h"
#include "pack/build_pack.h"

namespace tolvenek {

JobOutcome RunGenerationJob(FileSystem& fs, const PackJob& job, const StopFlag* stop) {
  StatusRecord status;
  try {
    const std::unique_ptr<FolderListingHold> hold = fs.HoldFolderListings();
    // One open and one scan of the archive for the whole job.
    std::vector<ResourceId> ids = {kLandResourcesId};
    for (const BuiltinMap& map : SelectBuiltinMaps(job.selection)) ids.push_back(map.id);
    DrsArchive archive;
    std::optional<std::string_view> land_resources;
    if (archive.Open(fs, job.game_folder, ids, status)) {
      land_resources = archive.Read(kLandResourcesId, status);
    }
    if (land_resources) {
      BuildPackScript(fs, job, LoadedArchive{&archive, *land_resources}, status, stop);
    }
  } catch (const std::bad_alloc&) {
    // The builder has already removed its temporary file; before it runs,
    // nothing is on disk yet.
    SetStatus(status, kNotEnoughMemory);
  }
  JobOutcome outcome;
  outcome.failed = status.flag;
  if (status.flag) {
    outcome.message = std::string(status.Text());
    outcome.detailed = DetailedStatus(status);
  } else {
    outcome.message = std::string(kScriptGenerated);
    outcome.written_path = fs.DisplayPath(MakePackPaths(job.game_folder, job.output_name).target);
  }
  return outcome;
}

}  // namespace tolvenek
