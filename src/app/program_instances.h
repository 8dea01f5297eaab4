#pragma once

#include "app/session/auth_manager_gate.h"
#include "client/auth_manager.h"
#include "client/games_api.h"
#include "core/paths.h"
#include "install/download_manager.h"
#include "media/adult_approved_manager.h"
#include "media/radio_manager.h"
#include "social/chat_file_lock.h"
#include "social/social_manager.h"
#include "updates/game_size_tracker.h"
#include "updates/game_update_checker.h"

#include <string>

namespace zorvex {

// The composition root: the program-wide single instances, created here and nowhere else, in
// their fixed order and with the program's options, and handed to whoever needs them by
// reference. They outlive the main window; ending this object (after the event loop, once the
// window has gone) stops their loops and joins their workers in the reverse order. A partial
// download stays on disk for the next start to resume.
class ProgramInstances {
 public:
  struct Options {
    Paths paths;
    std::string api_url;  // the launcher server
    std::string radio_server_url;
    std::string radio_stream_url;  // the plain-HTTP stream host
    // The updater download location and the key its scripts are signed with.
    std::string updater_url;
    std::string publisher_public_key;
  };

  explicit ProgramInstances(const Options& options);
  ProgramInstances(const ProgramInstances&) = delete;
  ProgramInstances& operator=(const ProgramInstances&) = delete;

  const Options& options() const { return options_; }
  ChatFileLock& chat_file_lock() { return chat_file_lock_; }
  GamesAPI& games_api() { return games_api_; }
  AuthManager& auth_manager() { return auth_manager_; }
  // The account manager as the main window's sign-in gate.
  AccountGate& account_gate() { return account_gate_; }
  SocialManager& social_manager() { return social_manager_; }
  DownloadManager& download_manager() { return download_manager_; }
  GameSizeTracker& game_size_tracker() { return game_size_tracker_; }
  GameUpdateChecker& game_update_checker() { return game_update_checker_; }
  AdultApprovedManager& adult_approved_manager() { return adult_approved_manager_; }
  RadioManager& radio_manager() { return radio_manager_; }

 private:
  Options options_;
  // In the order of creation.
  ChatFileLock chat_file_lock_;
  GamesAPI games_api_;
  // Its database handle creates launcher.db with its schema and default settings.
  AuthManager auth_manager_;
  AuthManagerGate account_gate_;
  // Its polling is started and stopped by the main window.
  SocialManager social_manager_;
  // Before the download manager, whose workers record each installation's size in it until
  // they have ended.
  GameSizeTracker game_size_tracker_;
  DownloadManager download_manager_;
  GameUpdateChecker game_update_checker_;
  // The radio's consents, then the radio itself with the one libVLC player of the process.
  AdultApprovedManager adult_approved_manager_;
  RadioManager radio_manager_;
};

}  // namespace zorvex
