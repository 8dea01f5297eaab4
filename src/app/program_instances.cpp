#include "app/program_instances.h"

#include "client/shared_state.h"

namespace zorvex {
namespace {

DownloadManager::Options download_options(const ProgramInstances::Options& options,
                                          AuthManager& auth) {
  DownloadManager::Options downloads;
  downloads.paths = options.paths;
  downloads.api_url = options.api_url;
  downloads.headers = [&auth] { return auth.get_headers(); };
  downloads.username = current_username;
  return downloads;
}

SocialManager::Options social_options(const ProgramInstances::Options& options, AuthManager& auth) {
  SocialManager::Options social;
  social.api_url = options.api_url;
  social.headers = [&auth] { return auth.get_headers(); };
  social.username = current_username;
  social.cache_dir = options.paths.cache_dir;
  return social;
}

}  // namespace

ProgramInstances::ProgramInstances(const Options& options)
    : options_(options),
      games_api_({.api_url = options.api_url, .home = options.paths.home}),
      auth_manager_({.db_path = options.paths.db_path,
                     .api_url = options.api_url,
                     .home = options.paths.home}),
      account_gate_(auth_manager_),
      social_manager_(chat_file_lock_, social_options(options, auth_manager_)),
      download_manager_(download_options(options, auth_manager_)) {}

}  // namespace zorvex
