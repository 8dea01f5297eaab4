/*
 * Places the sidebar and a main frame side by side in one row. The main frame is the stretched
 * item, so it takes the width left by the fixed-width sidebar; inside it the content area
 * stretches and takes the height left by the header and status bar. Qt parents own all these
 * widgets, so the members only point to them.
 */
#include "app/layout/main_layout.h"

#include "app/layout/header_bar.h"
#include "app/layout/status_bar.h"
#include "ui/shell/content_area.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace zorvex {

MainLayout::MainLayout(QWidget* parent, const std::optional<QString>& username, Actions actions)
    : QWidget(parent) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);

  sidebar_ = new Sidebar(this, username, std::move(actions.sidebar));
  row->addWidget(sidebar_);

  auto* main_frame = new QWidget(this);
  auto* column = new QVBoxLayout(main_frame);
  column->setContentsMargins(MAIN_MARGIN, MAIN_MARGIN, MAIN_MARGIN, MAIN_MARGIN);
  column->setSpacing(0);
  header_ = new HeaderBar(main_frame, std::move(actions.search_change));
  column->addWidget(header_);
  column->addSpacing(HEADER_GAP);
  content_ = new ui::ContentArea(main_frame);
  column->addWidget(content_, 1);
  column->addSpacing(STATUS_BAR_GAP);
  status_bar_ = new StatusBar(main_frame);
  column->addWidget(status_bar_);
  row->addWidget(main_frame, 1);
}

}  // namespace zorvex
