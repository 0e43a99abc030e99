// Catmull-Rom curve through the control points: workgroup k evaluates the segment from point k
// to point k + 1 at 64 steps, invocation j writing point k * 64 + j.
//
// The binding covers the whole control buffer, so its array length is not the number of points
// written; one workgroup is dispatched per segment, so that number is the workgroup count + 1.

struct SplineVertex {
    position: vec4<f32>,
};

struct Vertex {
    data: array<SplineVertex>,
};

@group(0) @binding(0) var<storage, read_write> ctrl_input: Vertex;
@group(0) @binding(1) var<storage, read_write> v_out: Vertex;

@compute @workgroup_size(64, 1, 1)
fn main(@builtin(global_invocation_id) global_id: vec3<u32>,
        @builtin(local_invocation_id) local_id: vec3<u32>,
        @builtin(workgroup_id) group_id: vec3<u32>,
        @builtin(num_workgroups) groups: vec3<u32>) {
    let n = groups.x + 1u;
    let k = group_id.x;
    let p0 = ctrl_input.data[k].position;
    let p1 = ctrl_input.data[k + 1u].position;
    let alpha = 0.5;

    var m0 = p1 - p0;
    if (k >= 1u) {
        m0 = alpha * (p1 - ctrl_input.data[k - 1u].position);
    }
    var m1 = p1 - p0;
    if (k + 2u < n) {
        m1 = alpha * (ctrl_input.data[k + 2u].position - p0);
    }

    let c0 = p0;
    let c1 = m0;
    let c2 = 3.0 * (p1 - p0) - m1 - 2.0 * m0;
    let c3 = -2.0 * (p1 - p0) + m1 + m0;
    let t = f32(local_id.x) / 64.0;
    v_out.data[global_id.x].position = c3 * t * t * t + c2 * t * t + c1 * t + c0;
}
