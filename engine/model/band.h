// Bands: horizontal strips of a report page that the engine prints once, per page, per record
// or per group. A band's children are its views; Top of a band orders the bands on the page.
#pragma once

#include <string>

#include "engine/model/component.h"

namespace rs::engine {

enum class BandKind {
  ReportTitle, PageHeader, ColumnHeader, Header, MasterData, DetailData, Footer,
  GroupHeader, GroupFooter, ColumnFooter, PageFooter, ReportSummary, Child, Overlay
};

class TfrxBand : public TfrxComponent {
 public:
  void DescribeProperties(PropertyVisitor& v) override;
  virtual BandKind Kind() const = 0;

  bool Visible = true;
  bool Stretched = false;      // grows with its stretched memos
  bool StartNewPage = false;   // begins a new page before it is printed (not on an empty page)
  bool KeepChild = false;
  bool AllowSplit = false;
  std::string Child;           // name of a TfrxChild band printed right after this one
  std::string OutlineText;     // expression: adds an outline entry for each printed instance
};

// Data bands print once per record of their dataset (or RowCount times without a dataset).
class TfrxDataBand : public TfrxBand {
 public:
  void DescribeProperties(PropertyVisitor& v) override;
  std::string DataSet;
  int RowCount = 0;
  bool PrintIfDetailEmpty = false;
  bool KeepTogether = false;
};

class TfrxReportTitle final : public TfrxBand {
 public:
  RS_COMPONENT_CLASS(TfrxReportTitle)
  BandKind Kind() const override { return BandKind::ReportTitle; }
};

class TfrxPageHeader final : public TfrxBand {
 public:
  RS_COMPONENT_CLASS(TfrxPageHeader)
  BandKind Kind() const override { return BandKind::PageHeader; }
  void DescribeProperties(PropertyVisitor& v) override;
  bool PrintOnFirstPage = true;
};

class TfrxColumnHeader final : public TfrxBand {
 public:
  RS_COMPONENT_CLASS(TfrxColumnHeader)
  BandKind Kind() const override { return BandKind::ColumnHeader; }
};

// Printed before the first record of the data band right below it.
class TfrxHeader final : public TfrxBand {
 public:
  RS_COMPONENT_CLASS(TfrxHeader)
  BandKind Kind() const override { return BandKind::Header; }
  void DescribeProperties(PropertyVisitor& v) override;
  bool ReprintOnNewPage = false;
};

class TfrxMasterData final : public TfrxDataBand {
 public:
  RS_COMPONENT_CLASS(TfrxMasterData)
  BandKind Kind() const override { return BandKind::MasterData; }
};

class TfrxDetailData final : public TfrxDataBand {
 public:
  RS_COMPONENT_CLASS(TfrxDetailData)
  BandKind Kind() const override { return BandKind::DetailData; }
};

// Printed after the last record of the data band right above it.
class TfrxFooter final : public TfrxBand {
 public:
  RS_COMPONENT_CLASS(TfrxFooter)
  BandKind Kind() const override { return BandKind::Footer; }
};

// Starts a group whenever Condition changes value between records of its data band.
class TfrxGroupHeader final : public TfrxBand {
 public:
  RS_COMPONENT_CLASS(TfrxGroupHeader)
  BandKind Kind() const override { return BandKind::GroupHeader; }
  void DescribeProperties(PropertyVisitor& v) override;
  std::string Condition;
  bool KeepTogether = false;
  bool ReprintOnNewPage = false;
};

class TfrxGroupFooter final : public TfrxBand {
 public:
  RS_COMPONENT_CLASS(TfrxGroupFooter)
  BandKind Kind() const override { return BandKind::GroupFooter; }
};

class TfrxColumnFooter final : public TfrxBand {
 public:
  RS_COMPONENT_CLASS(TfrxColumnFooter)
  BandKind Kind() const override { return BandKind::ColumnFooter; }
};

class TfrxPageFooter final : public TfrxBand {
 public:
  RS_COMPONENT_CLASS(TfrxPageFooter)
  BandKind Kind() const override { return BandKind::PageFooter; }
  void DescribeProperties(PropertyVisitor& v) override;
  bool PrintOnFirstPage = true;
  bool PrintOnLastPage = true;
};

class TfrxReportSummary final : public TfrxBand {
 public:
  RS_COMPONENT_CLASS(TfrxReportSummary)
  BandKind Kind() const override { return BandKind::ReportSummary; }
};

class TfrxChild final : public TfrxBand {
 public:
  RS_COMPONENT_CLASS(TfrxChild)
  BandKind Kind() const override { return BandKind::Child; }
};

// Printed on every page over the other bands (watermarks), at its own Top.
class TfrxOverlay final : public TfrxBand {
 public:
  RS_COMPONENT_CLASS(TfrxOverlay)
  BandKind Kind() const override { return BandKind::Overlay; }
};

}  // namespace rs::engine
