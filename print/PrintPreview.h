// The sheet preview of the Print dialog: the sheet being previewed with its pages placed where the
// sheet layout prints them. Pages are rendered by the core in 70 ms slices driven by a timer, each
// into a bitmap of its visible part; every paint draws the finished and half-finished parts into
// one off-screen bitmap and copies it to the screen once. A poster shows its tile grid; the user
// can point at a tile, select it and zoom into it with a double click.
//
// The current view that prints turned a quarter on an upright sheet (a wide view with Auto
// Rotate) is shown the other way round: the sheet turned, in a band across the control, with the
// view upright on it. The band is the printed sheet turned, so what it shows is what prints.
#pragma once
#include <windows.h>

#include <vector>

#include "classlib/CRect.h"
#include "classlib/CStatic.h"
#include "print/PrintPause.h"

class CPrintDlg;
class CPrintSettings;
struct PagePlacement;

class CPrintPreviewStatic : public CStatic {
 public:
  CPrintPreviewStatic();
  ~CPrintPreviewStatic() override;

  void Attach(CPrintDlg* dialog, CPrintSettings* settings);
  // Computes the preview scales and the job's scales, and repaints from new renders.
  void Refresh();
  virtual CRect GetPreviewRect();
  // The placement's poster tile counts; 1 when they were set.
  int ComputePosterTiles(PagePlacement* placement);

  // Where a placement (or the poster page) lies in the preview, client coordinates.
  CRect GetPagePreviewRect(int placement);
  // A poster tile's rectangle in the preview.
  CRect GetTileRect(int column, int row);
  // The tile under a client point, or (-1, -1).
  CPoint TileAt(CPoint point);
  // The turned band when the preview shows one: its rectangle in the control and the quarter turn
  // of the sheet (1 clockwise, 3 counter-clockwise); 0 when the sheet shows upright.
  int GetTurnedBand(CRect* band);
  // A rebuild is waiting for the next paint, or some page is still being rendered.
  int IsRendering() const;
  int IsTileZoomed() const { return m_tileZoomed; }

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  struct Render;
  void Paint();
  void StartRenders();
  void DestroyRenders();
  void OnTimerTick();
  void DrawPosterGrid(HDC dc);
  void OnMouseMoveAt(CPoint point);
  void OnMouseLeaveHere();
  void OnClickAt(CPoint point);
  void OnDoubleClickAt(CPoint point);
  // The printer pixels of the sheet (or poster) that the preview rectangle shows, as a scale and
  // the printer point at the preview's corner.
  void GetMapping(double* kx, double* ky, double* originX, double* originY);
  // A rectangle of the printable area (printer pixels) on the turned band.
  CRect ToTurnedBand(const CRect& r, const CRect& band, int turn) const;
  bool IsPoster() const;
  int PosterTileCount() const;
  // Keeps a selection made on another grid at its linear index.
  void CarrySelectionToGrid();

  CPrintSettings* m_settings = nullptr;
  CPrintDlg* m_dialog = nullptr;
  HBRUSH m_white = nullptr;
  HFONT m_font = nullptr;
  CPrintPause m_pause;
  int m_rebuildPending = 1;
  std::vector<Render*> m_records;
  int m_mouseTracked = 0;
  int m_tileZoomed = 0;
  HDC m_bitmapDC = nullptr;
  HBITMAP m_bitmap = nullptr;
  HGDIOBJ m_oldBitmap = nullptr;
  CSize m_bitmapSize;
};
