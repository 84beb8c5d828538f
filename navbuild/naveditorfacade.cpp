/*
 * Puts the editor interface over one SNavEditorHelper: a call checks what it needs, converts its
 * points, forwards to the helper or straight to the navigation mesh, and converts the results
 * back. Three coordinate forms meet here: editor floats, integer mesh units, and logic coordinates
 * that count from the map box with height last. Init has to come first, since the helper holds
 * neither geometry nor mesh until then and the log calls work on whichever log is current. The log
 * is shared by the editors of the process, while geometry, mesh and parameters belong to each
 * editor.
 */
#include <algorithm>
#include <new>

#include "nav/navigation.h"
#include "nav/navigation_imp.h"
#include "nav/navtilemath.h"
#include "navbuild/navbuildlog.h"
#include "navbuild/naveditor.h"

namespace {

// Sizes the stack buffer in FindStraightPath: 512 points of three 4-byte integers take 6144 bytes.
// Raising it raises the stack use of each call.
constexpr int kMaxStraightPoints = 512;

// Lives for the rest of the process once an editor was initialised; its destructor uninstalls it.
SNBLog& EditorLog() {
    // Built on the first Init, not at program start. Later calls from any editor get this same
    // object, so a second editor's messages join the first one's.
    static SNBLog log;
    return log;
}

// Two steps: editor to build units, then build units to integers. With the global scale at 100, an
// editor value of 250 becomes 2.5 and then 250 again. out and p each hold three values.
void EditorToMesh(i32* out, const float* p) {
    float b[3];
    TansToRealWorl(b, p);
    VcopyFtoI(out, b);
}

// The way back from EditorToMesh, in reverse order: integers to build units, then to editor units.
// What the conversion to integers rounded away does not come back.
void MeshToEditor(float* out, const i32* p) {
    float b[3];
    VcopyItoF(b, p);
    TansRealWorTo(out, b);
}

class SNavEditor final : public INavMeshEditor {
public:
    // The count starts at 0 and this raises it to 1, so the creator already holds a reference and
    // must not call AddRef for it.
    SNavEditor() { AddRef(); }

    i32 AddRef() override { return static_cast<i32>(++m_ref); }
    i32 Release() override {
        // The new count is kept in a local because m_ref is gone once the object has deleted
        // itself. The count is a plain integer, so AddRef and Release belong on the one tool
        // thread.
        const u32 n = --m_ref;
        if (n == 0) delete this;
        return static_cast<i32>(n);
    }
    i32 GetRef() override { return static_cast<i32>(m_ref); }

    int Init() override {
        // Calling Init again drops the mesh and geometry held so far, so pointers to them must not
        // be kept across it; the parameters stay.
        m_h.Init();
        SNBSetLog(&EditorLog());
        return 1;
    }
    SNavMeshParameter* GetPar() override { return m_h.GetPar(); }
    unsigned int GetTileFileSize() override { return m_h.GetTileFileSize(); }
    void SetTileFileSize(unsigned int size) override { m_h.SetTileFileSize(size); }
    int AddTriangels(const unsigned int* inds, unsigned int ntris, const float* verts, unsigned int nverts) override {
        // The helper takes vertices before indices, the reverse of this interface. A count too
        // large for a signed integer arrives as -1, which AddVertex refuses with 0.
        return m_h.AddVertex(verts, Count(nverts), inds, Count(ntris));
    }
    int AddTriangels(const unsigned short* inds, unsigned int ntris, const float* verts,
                     unsigned int nverts) override {
        return m_h.AddVertex(verts, Count(nverts), inds, Count(ntris));
    }
    int AddTriangle(const float* a, const float* b, const float* c) override { return m_h.AddTriangle(a, b, c); }
    void SetNavBox(const float* bmin, const float* bmax) override { m_h.SetNavBox(bmin, bmax); }
    int LoadNavMesh(const char* path) override { return m_h.LoadAll(path); }
    int SaveNavmesh(const char* path) override {
        // SaveAll fills this list for the index of a tile-file set; a whole-mesh save (kind 0) has
        // no use for it afterwards, so it is dropped.
        std::vector<u32> ids;
        return m_h.SaveAll(path, ids, 0);
    }
    int LoadNavPathTable(const char* path) override { return m_h.LoadNavPathTable(path); }
    int SaveNavPathTable(const char* path) override { return m_h.SaveFindPathTable(path); }
    int SaveNavmeshToTileFile(const char* path) override { return m_h.SaveToTileFile(path); }
    void ReSetPar() override { m_h.SetParameter(); }
    void CleanInputSceneMesh() override { m_h.MeshChanged(); }
    void CleanNavAndInput() override { m_h.CleanNavAndInput(); }
    int RayCast(const float* start, const float* end, float& t) override { return m_h.RayCast(start, end, t); }

    int LineCheck(const float* start, const float* end, float* hit) override {
        // Ready rather than a plain null check: the brick size read below comes from the
        // parameters the mesh was initialised with.
        SNMNavMesh* m = Ready();
        if (!m) return 0;
        i32 s[3], e[3];
        for (int k = 0; k < 3; ++k) {
            // The cast cuts toward zero, so 149.9 becomes 149 and -0.9 becomes 0. No global scale
            // is applied; the values count directly as mesh units.
            s[k] = static_cast<i32>(start[k]);
            e[k] = static_cast<i32>(end[k]);
        }
        // Both ends rise by the same amount, which keeps the slope of the segment. With bricks of
        // 50, a height of 149 is tested at 199.
        s[1] += m->GetParams()->brickSize;
        e[1] += m->GetParams()->brickSize;
        SDCollisionPar par;
        SCollisionOutPar out;
        const u32 r = m->LineCheck(s, e, par, out, 1, 3, nullptr);
        if (r && hit) {
            hit[0] = static_cast<float>(out.hitPos.x);
            hit[1] = static_cast<float>(out.hitPos.y);
            hit[2] = static_cast<float>(out.hitPos.z);
        }
        return static_cast<int>(r);
    }
    int IsInObstruct(const SLogicVectorBase& p) override { return m_h.IsInObstruct(p); }

    void AddMeshLink(const float* start, const float* end, unsigned char area, unsigned short flags,
                     unsigned int oneWay) override {
        m_h.CreatOffMeshLink(start, end, area, flags, oneWay);
    }
    void RemoveMeshLink(const float* p, float radius) override { m_h.RemoveOffMeshLink(p, radius); }
    void AddConvexVolumes(float a, float b, unsigned int area, std::vector<float>& points) override {
        m_h.AddConvexVolumes(a, b, area, points);
    }
    void RemoveConvexVolumes(const float* p) override { m_h.RemoveConvexVolumes(p); }
    void AddLinkTriangels(const float* a, const float* b, const float* c, unsigned int type) override {
        m_h.AddLinkTriangle(a, b, c, type);
    }
    void RemoveLinkTriangels(const float* p) override { m_h.RemoveLinkTriangle(p); }
    void RemoveLinkTriangels(const float* start, const float* end) override { m_h.RemoveLinkTriangle(start, end); }
    void AddFindPathPoint(const float* p, unsigned int type) override { m_h.AddFindPathPoint(p, type); }
    void RemoveFindPathPoint(const float* p) override { m_h.RemoveFindPathPoint(p); }
    int BuildTileAt(const float*) override { return 0; }
    int BuildNavmesh() override { return m_h.BuildNavmesh(); }
    int BuildFindPathTable() override { return m_h.BuildFindPathTable(); }
    int RemoveTileAt(const float*) override { return 0; }
    int RemoveAllTile() override { return m_h.RemoveAllTiles(); }
    int BuildCubeAt(const float* p) override { return m_h.SetCurrentCube(p); }
    int RemoveCubeAt(const float* p) override { return m_h.RemoveObstruct(p); }
    int BuildBrickAt(const float*) override { return 1; }
    int RemoveBrickAt(const float*) override { return 1; }
    int CheckNavMeshDate(int& x, int& z) override { return m_h.CheckNavMeshDate(x, z); }

    unsigned int FindPoly(const float* p, float* nearest) override {
        SNMNavMesh* m = Ready();
        if (!m) return 0;
        i32 c[3], n[3] = {0, 0, 0};
        EditorToMesh(c, p);
        // Reach of the search along each axis in integer mesh units, not editor units, so it does
        // not follow the global scale.
        const i32 ext[3] = {100, 100, 100};
        const u32 ref = m->FindNearestPoly(c, ext, 1, n);
        // nearest is written only when a polygon was found; otherwise it keeps the caller's
        // values. The point goes out as mesh units held in floats, without the scaling
        // MeshToEditor does.
        if (ref && nearest) SNavIToF(nearest, n);
        return ref;
    }
    int ClosestPointOnPoly(unsigned int ref, const float* p, float* closest) override {
        SNMNavMesh* m = m_h.GetNavMesh();
        if (!m) return 0;
        i32 c[3], out[3] = {0, 0, 0};
        EditorToMesh(c, p);
        const i32 r = m->ClosestPointOnPoly(ref, c, out);
        if (r && closest) MeshToEditor(closest, out);
        return r;
    }
    int FindPath(unsigned int startRef, unsigned int endRef, const float* start, const float* end,
                 unsigned int filter, unsigned int* path, int maxPath) override {
        SNMNavMesh* m = m_h.GetNavMesh();
        if (!m) return 0;
        i32 s[3], e[3];
        EditorToMesh(s, start);
        EditorToMesh(e, end);
        return m->FindPath(startRef, endRef, s, e, filter, path, maxPath);
    }
    int FindStraightPath(const float* start, const float* end, const unsigned int* path, int pathSize, float* points,
                         unsigned char* pointFlags, unsigned int* pointRefs, int maxPoints) override {
        SNMNavMesh* m = m_h.GetNavMesh();
        if (!m || !points) return 0;
        // The point buffer holds 512; a longer request is cut to it rather than overrun.
        const int cap = std::clamp(maxPoints, 0, kMaxStraightPoints);
        // A maxPoints of 0 or less ends here. Otherwise points needs room for three floats per
        // point up to cap, and pointFlags and pointRefs, when given, go to the mesh unconverted
        // with the same limit.
        if (cap == 0) return 0;
        i32 s[3], e[3];
        EditorToMesh(s, start);
        EditorToMesh(e, end);
        i32 buf[kMaxStraightPoints * 3];
        // The second limit keeps the loop below inside buf and the caller's array, whatever count
        // the mesh returns.
        const i32 n = std::min(m->FindStraightPath(s, e, path, pathSize, buf, pointFlags, pointRefs, cap), cap);
        for (i32 i = 0; i < n; ++i) MeshToEditor(&points[i * 3], &buf[i * 3]);
        return n;
    }
    int FindPathTable(unsigned int a, unsigned int b, unsigned int c, unsigned int d, SLogicVectorBase* out) override {
        SNMNavMesh* m = m_h.GetNavMesh();
        return m ? m->FindPath(a, b, c, d, out) : 0;
    }
    int RayCastNavmesh(unsigned int startRef, const float* start, const float* end, unsigned int filter, float* hitA,
                       float* hitB, unsigned int* path, int maxPath) override {
        SNMNavMesh* m = m_h.GetNavMesh();
        if (!m) return 0;
        i32 s[3], e[3], a[3] = {0, 0, 0}, b[3] = {0, 0, 0};
        EditorToMesh(s, start);
        EditorToMesh(e, end);
        const i32 r = m->Raycast(startRef, s, e, filter, a, b, path, maxPath);
        // Without a hit the two outputs stay as the caller left them, so the result has to be
        // looked at before hitA or hitB is read.
        if (r) {
            if (hitA) MeshToEditor(hitA, a);
            if (hitB) MeshToEditor(hitB, b);
        }
        return r;
    }

    int GetLogMessageCount() override {
        const SNBLog* log = SNBGetLog();
        return log ? log->m_messageCount : 0;
    }
    const char* GetLogMessage(unsigned int i) override {
        const SNBLog* log = SNBGetLog();
        // The null check comes first because the count is read from the log. After CleanLogMessage
        // the count is 0, so every index gives null.
        if (!log || i >= static_cast<unsigned int>(log->m_messageCount)) return nullptr;
        // The first character of the stored message is not part of the text handed out, so the
        // pointer starts one past it.
        return log->m_messages[i] + 1;
    }
    void LogMessage(const char* text) override {
        // The text is passed as an argument and not as the format, so a percent sign in it is
        // logged literally.
        if (text) SNBLogCurrent(SNB_LOG_NOTE, "%s", text);
    }
    void CleanLogMessage() override {
        if (SNBLog* log = SNBGetLog()) {
            // Both fields go back together: the count says how many messages are valid, the length
            // how much of the text store is used. Text pointers obtained earlier must not be used
            // after this.
            log->m_messageCount = 0;
            log->m_textLen = 0;
        }
    }
    int GetTilePos(const float* p, int& tx, int& tz) override { return m_h.GetTilePos(p, tx, tz); }
    int GetCubePos(const float* p, int& cx, int& cy, int& cz, int& bx, int& by, int& bz) override {
        return m_h.GetCubePos(p, cx, cy, cz, bx, by, bz);
    }
    void SetNotify(void (*notify)(const char* text, unsigned int done, unsigned int total)) override {
        m_h.SetNotify(notify);
    }
    void GetLineCheckPix(float* start, float* end, std::vector<SNavDBVertex>& out) override {
        SNMNavMesh* m = m_h.GetNavMesh();
        if (!m) return;
        i32 s[3], e[3];
        EditorToMesh(s, start);
        EditorToMesh(e, end);
        m->GetLineCheckPix(s, e, out, nullptr, nullptr, 0);
    }
    void AddAccurateTri(const float* a, const float* b, const float* c, unsigned int flag) override {
        m_h.AddAccurateTri(a, b, c, flag);
    }
    void AddIdName(unsigned short id, std::string name) override { m_h.AddIdName(id, std::move(name)); }
    void BeginDraw() override { m_h.BeginDraw(); }
    void DrawNavmeshPoly(unsigned int ref, unsigned int colour) override { m_h.DrawNavmeshPoly(ref, colour); }
    void GetDrawVertex(std::vector<SNavDBVertex>& points, std::vector<SNavDBVertex>& lines,
                       std::vector<std::vector<SNavDBVertex>>& chunks, unsigned int flags, unsigned int mask,
                       const float* centre, float radius) override {
        m_h.GetDrawVertex(points, lines, chunks, flags, mask, centre, radius);
    }

    int TransGraphicToLogic(SLogicVectorBase& out, const float* p) override {
        SNMNavMesh* m = m_h.GetNavMesh();
        if (!m) return 0;
        i32 lo[3], hi[3], q[3];
        m->GetMapBox(lo, hi);
        SNavFToI(q, p);
        // Logic x counts from the box's low x, logic y runs backwards from its high z, and logic z
        // is the height above its floor. For a box from (-1000, 0, -1000) to (1000, 500, 1000),
        // the point (200, 50, 300) becomes (1200, 700, 50). LogicToMesh is the inverse and must
        // change along with this.
        out = SLogicVectorBase(q[0] - lo[0], hi[2] - q[2], q[1] - lo[1]);
        return 1;
    }
    int TransLogicToGraphic(float* out, const SLogicVectorBase& p) override {
        SNMNavMesh* m = m_h.GetNavMesh();
        if (!m) return 0;
        i32 q[3];
        LogicToMesh(*m, p, q);
        SNavIToF(out, q);
        return 1;
    }
    int GetMapSize(SLogicVectorBase& size) override {
        SNMNavMesh* m = m_h.GetNavMesh();
        if (!m) return 0;
        i32 lo[3], hi[3];
        m->GetMapBox(lo, hi);
        // The extents follow the logic axis order, so the height comes last: a box 2000 wide in x,
        // 500 high and 1600 deep in z gives (2000, 1600, 500).
        size = SLogicVectorBase(hi[0] - lo[0], hi[2] - lo[2], hi[1] - lo[1]);
        return 1;
    }
    int HaveMesh() override { return Ready() ? 1 : 0; }

    void ClearDCollision() override { m_h.ClearDCollision(); }
    void AddDCollisionPair(std::string first, std::string second) override {
        SNavEditorHelper::AddDCollisionPair(first, second);
    }
    void LoadDCollisionMesh(std::string name, std::vector<float> verts, std::vector<unsigned int> values,
                            unsigned int fill) override {
        // The first mesh under a name wins, and loading changed data under that name does nothing
        // until ClearDCollision has dropped the held meshes.
        if (name.empty() || m_h.HaveDCollision(name)) return;
        m_h.AddDCollisonMesh(name, verts, values, fill);
    }
    void GetDCollisionDrawVerts(std::string name, std::vector<SNavDBVertex>& out, unsigned int flag) override {
        m_h.GetDCollisionDrawVerts(name, out, flag);
    }
    void SetDCollisionColor(std::string name, unsigned int flag, const float* centre, float radius,
                            unsigned int clear) override {
        m_h.SetDCollisionColor(std::move(name), flag, centre, radius, clear);
    }
    int BuildDCollison() override { return m_h.BuildDCollision(); }
    int GetDCollisionData(unsigned char*& data, unsigned int& size) override {
        return SNavEditorHelper::GetDCollisionData(data, size);
    }
    int TestOnNavmesh(const SLogicVectorBase& p) override {
        SNMNavMesh* m = m_h.GetNavMesh();
        if (!m) return 0;
        i32 q[3], unused[3] = {0, 0, 0};
        LogicToMesh(*m, p, q);
        // Only whether a point was found matters here; the point itself is discarded.
        return m->FindLowPoint2(q, 3, unused) ? 1 : 0;
    }
    void GetTilePathes(std::string& path, std::vector<std::string>& out) override { m_h.GetTilePathes(path, out); }
    void SetBuildThreads(int threads) override { m_h.SetBuildThreads(threads); }
    void GetTileGrid(int& tw, int& th) override { m_h.GetTileGrid(tw, th); }

private:
    // Private, so outside code cannot delete an editor or put one on the stack; Release is the way
    // to destroy it.
    virtual ~SNavEditor() = default;

    // Anything above 0x7FFFFFFF, such as 3000000000, becomes -1 instead of wrapping to some other
    // number.
    static i32 Count(unsigned int n) { return n > 0x7FFFFFFFu ? -1 : static_cast<i32>(n); }
    static void LogicToMesh(const SNMNavMesh& m, const SLogicVectorBase& p, i32* out) {
        i32 lo[3], hi[3];
        m.GetMapBox(lo, hi);
        // Undoes the axis swap of TransGraphicToLogic: with the box used there, (1200, 700, 50)
        // gives back x 200, height 50 and z 300.
        out[0] = lo[0] + p.x;
        out[1] = lo[1] + p.z;
        out[2] = hi[2] - p.y;
    }
    SNMNavMesh* Ready() {
        SNMNavMesh* m = m_h.GetNavMesh();
        // After Init the mesh exists but is not initialised, so a null check alone would let such
        // a mesh through.
        return m && m->IsInit() ? m : nullptr;
    }

    // Held by value, so the pointer GetPar returns points into this object and ends with the last
    // Release.
    SNavEditorHelper m_h;
    u32 m_ref = 0;
};

}  // namespace

// Null covers a failed allocation of the editor object. The caller still has to call Init before
// using it and Release when done.
INavMeshEditor* SCreatNavMeshEditor() { return new (std::nothrow) SNavEditor(); }
