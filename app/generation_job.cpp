#include "app/generation_job.h"

#include <new>

#include "base/status_record.h"
#include "gamedata/drs_archive.h"
#include "pack/build_pack.h"

namespace tolvenek {

JobOutcome RunGenerationJob(FileSystem& fs, const JobInputs& inputs, const StopFlag* stop) {
  StatusRecord status;
  try {
    const std::unique_ptr<FolderListingHold> hold = fs.HoldFolderListings();
    PackJob job;
    job.builtin = SelectBuiltinMaps(inputs.selection);
    // One open and one scan of the archive for the whole job.
    std::vector<ResourceId> ids = {kLandResourcesId};
    for (const BuiltinMap& map : job.builtin) ids.push_back(map.id);
    DrsArchive archive;
    std::optional<std::string_view> land_resources;
    if (archive.Open(fs, inputs.game_folder, ids, status)) {
      land_resources = archive.Read(kLandResourcesId, status);
    }
    if (land_resources) {
      job.game_folder = inputs.game_folder;
      job.custom_names = inputs.custom_names;
      job.output_name = inputs.output_name;
      job.land_resources = std::string(*land_resources);
      job.replace_any = inputs.replace_any;
      job.inspect = inputs.inspect;
      job.archive = &archive;
      BuildPackScript(fs, job, status, stop);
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
    outcome.written_path =
        fs.DisplayPath(MakePackPaths(inputs.game_folder, inputs.output_name).target);
  }
  return outcome;
}

}  // namespace tolvenek
