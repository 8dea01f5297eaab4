#pragma once

#include <httplib.h>

#include <memory>

namespace zorvex::devserver {

// A route handler that calls one member of an area object shared by the area's routes.
template <typename Area>
httplib::Server::Handler area_route(std::shared_ptr<Area> area,
                                    void (Area::*handler)(const httplib::Request&, httplib::Response&)) {
  return [area = std::move(area), handler](const httplib::Request& req, httplib::Response& res) {
    ((*area).*handler)(req, res);
  };
}

}  // namespace zorvex::devserver
